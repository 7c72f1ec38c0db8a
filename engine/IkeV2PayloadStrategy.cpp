#include "engine/IkeV2PayloadStrategy.h"

#include "engine/udp_payloads.h"

namespace {

constexpr std::size_t kSpiLength = 8;
constexpr std::size_t kNonceLength = 16;
constexpr std::size_t kKeyExchangeLength = 128;

}  // namespace

std::vector<std::uint8_t> IkeV2PayloadStrategy::buildPayload() const {
    std::vector<std::uint8_t> message{
        // IKE header
        0, 0, 0, 0, 0, 0, 0, 0,  // initiator SPI (random, below)
        0, 0, 0, 0, 0, 0, 0, 0,  // responder SPI
        0x21,                    // next payload: Security Association
        0x20,                    // version 2.0
        0x22,                    // exchange type: IKE_SA_INIT
        0x08,                    // flags: initiator
        0x00, 0x00, 0x00, 0x00,  // message id 0
        0x00, 0x00, 0x00, 0xE8,  // length 232
        // Security Association payload
        0x22, 0x00, 0x00, 0x30,                          // next: Key Exchange, length 48
        0x00, 0x00, 0x00, 0x2C, 0x01, 0x01, 0x00, 0x04,  // last proposal, length 44, #1, IKE, no SPI, 4 transforms
        0x03, 0x00, 0x00, 0x0C, 0x01, 0x00, 0x00, 0x0C, 0x80, 0x0E, 0x00, 0x80,  // ENCR AES-CBC, key length 128
        0x03, 0x00, 0x00, 0x08, 0x02, 0x00, 0x00, 0x02,                          // PRF HMAC-SHA1
        0x03, 0x00, 0x00, 0x08, 0x03, 0x00, 0x00, 0x02,                          // INTEG HMAC-SHA1-96
        0x00, 0x00, 0x00, 0x08, 0x04, 0x00, 0x00, 0x02,                          // D-H group 2
        // Key Exchange payload
        0x28, 0x00, 0x00, 0x88,  // next: Nonce, length 136
        0x00, 0x02, 0x00, 0x00,  // group 2, reserved
    };
    message.insert(message.end(), kKeyExchangeLength, 0x00);
    const std::uint8_t noncePayload[4] = {0x00, 0x00, 0x00, 0x14};  // last payload, length 20
    message.insert(message.end(), noncePayload, noncePayload + 4);
    message.insert(message.end(), kNonceLength, 0x00);

    fillRandomBytes(message.data(), kSpiLength);
    message[0] |= 0x01;  // never an all-zero SPI
    fillRandomBytes(message.data() + message.size() - kNonceLength, kNonceLength);
    return message;
}
