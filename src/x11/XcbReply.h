// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <cstdlib>
#include <memory>

// An xcb reply (malloc'd by xcb) owned until it goes out of scope; null stays null.
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
XcbReply<Reply> own(Reply* reply)
{
    return XcbReply<Reply>(reply, &std::free);
}
