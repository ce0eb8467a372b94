#pragma once
// Russian prose of a chosen length, Windows-1251, CR LF between paragraphs: a text of a
// few thousand bytes gives several pieces for a handful of workers.
#include "Cp1251.h"

#include <string>

namespace zv::test {

inline std::string prose(int paragraphs) {
    const char* sentences[] = {
        "Утро выдалось тихое и ясное, и над рекой ещё стоял лёгкий туман.",
        "«Ты опять опоздал», — сказала она и улыбнулась!",
        "Поезд отходил в семь часов двадцать минут, и времени оставалось мало.",
        "Никто не знал, откуда взялся этот человек и зачем он приехал?",
        "Весной река разливалась так широко, что другого берега не было видно.",
    };
    std::string text;
    for (int p = 0; p < paragraphs; ++p) {
        for (int i = 0; i < 5; ++i) text += cp1251(sentences[(p + i) % 5]) + " ";
        text += "\r\n";
    }
    return text;
}

}  // namespace zv::test
