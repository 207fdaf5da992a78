#pragma once
// MinGW's HID headers declare C functions without a C linkage block of their own.
#include <windows.h>
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}
