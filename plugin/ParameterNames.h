#pragma once

// Host parameter names; the same strings name the values in the patch XML.
inline constexpr const char* c_bypass = "onBypass";
inline constexpr const char* c_type = "compressorType";
inline constexpr const char* c_link = "linkOn";
inline constexpr const char* c_comp = "compressor";
inline constexpr const char* c_release = "release";
inline constexpr const char* c_level = "level";
