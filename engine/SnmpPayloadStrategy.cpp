#include "engine/SnmpPayloadStrategy.h"

std::vector<std::uint8_t> SnmpPayloadStrategy::buildPayload() const {
    std::vector<std::uint8_t> message{
        0x30, 0x26,                                                  // message SEQUENCE, length 38
        0x02, 0x01, 0x00,                                            // version 0 (SNMPv1)
        0x04, 0x06,                                                  // community OCTET STRING, length 6
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x19,              // GetRequest-PDU, length 25
        0x02, 0x01, 0x01,                                            // request-id 1
        0x02, 0x01, 0x00,                                            // error-status 0
        0x02, 0x01, 0x00,                                            // error-index 0
        0x30, 0x0E,                                                  // variable bindings, length 14
        0x30, 0x0C,                                                  // one binding, length 12
        0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x01, 0x00,  // 1.3.6.1.2.1.1.1.0
        0x05, 0x00,                                                  // value NULL
    };
    // The conventional read-only community of SNMP agents.
    message[7] = 'p';
    message[8] = 'u';
    message[9] = 'b';
    message[10] = 'l';
    message[11] = 'i';
    message[12] = 'c';
    return message;
}
