// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/HugePages.h"

#include <sys/mman.h>

void preferHugePages(QByteArray& array)
{
    constexpr quintptr huge = 2 * 1024 * 1024;
    if (array.size() < qsizetype(4 * huge))
        return;
    const auto begin = (quintptr(array.data()) + huge - 1) & ~(huge - 1);
    const auto end = (quintptr(array.data()) + quintptr(array.size())) & ~(huge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
