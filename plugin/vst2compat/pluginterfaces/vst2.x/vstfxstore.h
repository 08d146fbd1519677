#pragma once

// The VST3 wrapper can stand in for an older VST 2.4 build of this plug-in: it
// prefixes its state with the 2.4 "bank chunk" header and reads such a header
// back from projects saved by the older build. It only needs the layout of
// that header, which is declared here (the wrapper includes this file inside
// its own namespace). Every field is a big-endian 32-bit integer on disk; the
// opaque state follows the 160-byte header directly.
//
// This is a plain byte layout written for this product, not the SDK file.

#include <cstdint>

struct fxBank
{
    int32_t chunkMagic;      // 'CcnK'
    int32_t byteSize;        // size of this chunk, excluding chunkMagic and byteSize
    int32_t fxMagic;         // 'FBCh' for an opaque bank chunk
    int32_t version;         // format version, 1 or 2
    int32_t fxID;            // the plug-in's unique ID
    int32_t fxVersion;       // the plug-in's version code
    int32_t numPrograms;
    int32_t currentProgram;  // version 2 only
    char future[124];        // reserved, zero

    union
    {
        struct
        {
            int32_t size;    // byte size of the opaque chunk that follows
            char chunk[8];   // first bytes of that chunk (variable length)
        } data;
    } content;
};

static_assert (sizeof (int32_t) * 8 + 124 == 156, "bank header fields must pack to 156 bytes");
