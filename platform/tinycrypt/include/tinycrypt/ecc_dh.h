// ECDH on P-256 (TinyCrypt's interface): uECC_make_key and
// uECC_shared_secret, declared in ecc.h.
#pragma once

#include "tinycrypt/ecc.h"
