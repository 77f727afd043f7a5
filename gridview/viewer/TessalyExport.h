#pragma once
// Export marker of libtessaly.so: the classes a host or a test reaches from
// outside the library carry it.
#define TESSALY_EXPORT __attribute__((visibility("default")))
