#pragma once

// A gateway answer that is small on the wire and huge once inflated.

#include <string>

#include <zlib.h>

namespace bench {

// 1 GiB of spaces as one gzip stream of about 1 MiB.
inline std::string gzip_bomb()
{
    z_stream stream {};
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string const spaces(1 << 20, ' ');
    std::string compressed;
    char out[1 << 16];
    for (int block = 0; block <= 1024; ++block) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(spaces.data()));
        stream.avail_in = block < 1024 ? static_cast<uInt>(spaces.size()) : 0;
        int flush = block < 1024 ? Z_NO_FLUSH : Z_FINISH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, flush);
            compressed.append(out, sizeof out - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return compressed;
}

}
