/*
 * Fixes two glibc malloc thresholds, which also stops their dynamic adjustment.
 */
#include "UMemoria.h"

#include <malloc.h>

namespace Memoria {

void manterFolgaDoHeap()
{
    mallopt(M_TOP_PAD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
}

}  // namespace Memoria
