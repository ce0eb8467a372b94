#pragma once
// The dictionary file's fixed header, as a newly created file holds it.
#include "DictionaryFile.h"

#include <string>

namespace zv::test {

inline std::string dictionaryHeader() {
    const std::string created = zv::formatDictionary({});
    return created.substr(0, created.size() - std::string("// End of file\r\n").size());
}

}  // namespace zv::test
