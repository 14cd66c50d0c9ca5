// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

// Writes a preferences file holding N varied snippets, for start-up and memory measurements.
// Usage: make_sample_library FILE N [MIN_LENGTH MAX_LENGTH]
#include "SampleLibrary.h"
#include "library/SnippetStore.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE N [MIN_LENGTH MAX_LENGTH]\n", argv[0]);
        return 2;
    }
    const double minLength = argc > 4 ? std::atof(argv[3]) : 20;
    const double maxLength = argc > 4 ? std::atof(argv[4]) : 500;
    const QList<Snippet> list = sample::makeSnippets(std::atoi(argv[2]), 42, minLength, maxLength);
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("{\n    \"snippets\": {\"$data\": \"");
    file.write(SnippetStore::encode(list).toBase64());
    file.write("\"}\n}\n");
    std::printf("%lld snippets, %lld characters, %lld bytes\n", qlonglong(list.size()),
                qlonglong(sample::totalCharacters(list)), qlonglong(file.size()));
    return 0;
}
