#pragma once
#include "framework/ComHelpers.h"

// COM is usable on this thread after `com` was constructed: its own initialisation succeeded,
// or the thread already belonged to an apartment of the other kind (RPC_E_CHANGED_MODE). The
// servers the suite creates are in-process servers registered for both models, so either kind
// of apartment serves. Only a successful initialisation is undone by ComApartment.
inline bool ComUsable(const ComApartment& com) {
    return com.ok() || com.result() == RPC_E_CHANGED_MODE;
}
