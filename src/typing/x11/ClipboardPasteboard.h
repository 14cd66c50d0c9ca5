#pragma once

#include "typing/TextPasteboard.h"

// The CLIPBOARD selection through QClipboard, as plain text (text/plain). Main thread only;
// needs a QGuiApplication.
class ClipboardPasteboard : public TextPasteboard
{
public:
    std::optional<QString> string() const override;
    void setString(const std::optional<QString>& text) override;
};
