/*
 * Builds the write gate on the first call; later calls share it.
 */
#include "snipora/editor/FileWrite.h"

namespace filewrite {

WriteGate& Writes() {
    static WriteGate* gate = new WriteGate;
    return *gate;
}

}  // namespace filewrite
