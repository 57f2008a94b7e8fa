// The locked bytes of a fileblock's station file (NAME.LCK, store/internal/station_file.cpp
// tables it) that a program outside the store needs: a single-user program holds the mode
// byte exclusive while it works on the files, so that stations in shared operation are
// refused, and they hold it shared, so that it is.
#pragma once

#include <cstdint>

namespace store {

inline constexpr uint64_t kModeLockByte = 4098;
inline constexpr const char* kStationFileExtension = "LCK";

}  // namespace store
