/*
 * Builds the shared scripts as lambdas that hold copies of their arguments, so a script can
 * outlive the call that made it and run for several connections.
 */
#include "tests/support/ReplyChannel.h"

#include <algorithm>

namespace qv::test::replies {

ReplyScript text(std::string response) {
    return [response](ReplyChannel& channel) { channel.send(response); };
}

ReplyScript trickle(std::string head, std::chrono::milliseconds interval) {
    return [head, interval](ReplyChannel& channel) {
        if (!channel.send(head)) return;
        // The pause comes first, so the first filler byte follows the head by one interval, and a
        // false from either call ends the script.
        while (channel.pause(interval) && channel.send("x")) {}
    };
}

ReplyScript huge(std::string head, std::size_t bodyBytes) {
    return [head, bodyBytes](ReplyChannel& channel) {
        if (!channel.send(head)) return;
        const std::string block(64 * 1024, 'z');
        // Sending by blocks keeps memory small whatever the total: 150000 bytes go out as 65536,
        // 65536 and 18928.
        for (std::size_t left = bodyBytes; left > 0;) {
            const std::size_t part = std::min(left, block.size());
            if (!channel.send(std::string_view(block).substr(0, part))) return;
            left -= part;
        }
    };
}

ReplyScript silent() {
    return [](ReplyChannel& channel) { channel.holdOpen(); };
}

ReplyScript delayed(std::chrono::milliseconds delay, std::string response) {
    return [delay, response](ReplyChannel& channel) {
        if (channel.pause(delay)) channel.send(response);
    };
}

}  // namespace qv::test::replies
