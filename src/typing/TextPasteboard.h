#pragma once

#include <QString>

#include <optional>

// The plain-text contents of the clipboard.
class TextPasteboard
{
public:
    virtual ~TextPasteboard() = default;
    // The plain text held now, or nullopt when there is none.
    virtual std::optional<QString> string() const = 0;
    // Clears everything, then writes `text` as plain text when given (an empty string included).
    virtual void setString(const std::optional<QString>& text) = 0;
};
