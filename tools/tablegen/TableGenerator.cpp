/*
 * Computes the transistor curves once, then writes three table images into outDir. It stops at the
 * first write that fails, so error holds that failure's message. Each file is named after the name
 * stored in its header.
 */
#include "TableGenerator.h"

#include "TabbdTable.h"
#include "TableImageWriter.h"
#include "TransistorTables.h"

namespace tablegen
{
bool writeAllTables (const std::string& outDir, std::string& error)
{
    const auto path = [&] (const std::string& tableName)
    { return outDir + "/" + tableName + "Output.dat"; };

    const auto transistor = computeTransistorTables();

    // TransistorB holds the collector curve and TransistorC the emitter curve.
    if (! writeBytes (path ("TransistorB"), makeTableImage ("TransistorB", transistorPoints, -9.0f, 9.0f, transistor.collector), error))
        return false;

    if (! writeBytes (path ("TransistorC"), makeTableImage ("TransistorC", transistorPoints, -9.0f, 9.0f, transistor.emitter), error))
        return false;

    return writeBytes (path ("TABBD"), makeTableImage ("TABBD", tabbdPoints, -9.0f, 9.0f, computeTabbdTable()), error);
}
} // namespace tablegen
