#pragma once

#include "typing/TextPasteboard.h"

#include <vector>

// A clipboard that holds an optional string and records every write.
class FakePasteboard : public TextPasteboard
{
public:
    std::optional<QString> string() const override { return m_value; }
    void setString(const std::optional<QString>& text) override
    {
        m_value = text;
        m_writes.push_back(text);
    }

    // Sets the contents without recording a write (what the user had copied before).
    void preset(std::optional<QString> text) { m_value = std::move(text); }
    const std::vector<std::optional<QString>>& writes() const { return m_writes; }

private:
    std::optional<QString> m_value;
    std::vector<std::optional<QString>> m_writes;
};
