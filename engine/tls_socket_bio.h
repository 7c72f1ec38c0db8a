#pragma once

#include <openssl/types.h>

// An OpenSSL BIO over a connected socket that the caller keeps owning. It
// sends with MSG_NOSIGNAL, so a write to a peer that reset the connection
// fails with EPIPE instead of raising SIGPIPE, and it reports EAGAIN as a
// retry, so it works on non-blocking sockets. Null when OpenSSL cannot make
// one. Thread safe; the BIO belongs to whoever frees it (SSL_set_bio hands
// it to the connection).
BIO* newSocketBio(int fd);
