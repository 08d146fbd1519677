#pragma once

#include <string>

namespace tablegen
{
/** Computes every table and writes its image into outDir (which must exist)
    as <name>Output.dat. False, with a message in error, on failure. */
bool writeAllTables (const std::string& outDir, std::string& error);
} // namespace tablegen
