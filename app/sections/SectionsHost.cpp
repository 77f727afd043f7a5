#include "app/sections/SectionsHost.h"

namespace sections {

SectionsHost& sections_host() {
    static SectionsHost host;
    return host;
}

} // namespace sections
