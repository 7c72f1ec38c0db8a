#include "engine/OpenSslThreadGuard.h"

#include <openssl/crypto.h>

OpenSslThreadGuard::~OpenSslThreadGuard() { OPENSSL_thread_stop(); }
