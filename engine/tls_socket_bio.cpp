#include "engine/tls_socket_bio.h"

#include <cerrno>
#include <cstdint>
#include <openssl/bio.h>

#include "platform/probe_sockets.h"

namespace {

int socketOf(BIO* bio) { return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))); }

bool shouldRetry(ssize_t result) { return result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR); }

int writeSocket(BIO* bio, const char* data, int size) {
    const ssize_t sent = qv::platform::sendNoSignal(socketOf(bio), data, static_cast<std::size_t>(size));
    BIO_clear_retry_flags(bio);
    if (shouldRetry(sent)) BIO_set_retry_write(bio);
    return static_cast<int>(sent);
}

int readSocket(BIO* bio, char* buffer, int size) {
    const ssize_t received = qv::platform::receiveNow(socketOf(bio), buffer, static_cast<std::size_t>(size));
    BIO_clear_retry_flags(bio);
    if (shouldRetry(received)) BIO_set_retry_read(bio);
    return static_cast<int>(received);
}

long controlSocket(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;  // nothing is buffered here
}

int createSocket(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* socketMethod() {
    static const BIO_METHOD* method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "quorvantile socket");
        if (made != nullptr) {
            BIO_meth_set_write(made, writeSocket);
            BIO_meth_set_read(made, readSocket);
            BIO_meth_set_ctrl(made, controlSocket);
            BIO_meth_set_create(made, createSocket);
        }
        return made;
    }();
    return method;
}

}  // namespace

BIO* newSocketBio(int fd) {
    const BIO_METHOD* method = socketMethod();
    if (method == nullptr) return nullptr;
    BIO* bio = BIO_new(method);
    if (bio != nullptr) BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
    return bio;
}
