# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# Sourced by the tests that make Debian roots: sets `mirror` and `security` to the Debian
# archive and security archive this machine's apt uses (one-line or deb822 sources).
debian_sources() {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null
}
uris=$(debian_sources | awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; break } }
                             $1 == "URIs:" { for (i = 2; i <= NF; i++) print $i }')
mirror=$(grep -E '/debian/?$' <<<"$uris" | head -n1)
security=$(grep -E '/debian-security/?$' <<<"$uris" | head -n1)
mirror=${mirror:-http://deb.debian.org/debian}
mirror=${mirror%/}
security=${security%/}
