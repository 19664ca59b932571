// Reading headers from the archive: the three header forms, the trailer,
// resynchronisation over damage and the member name rules.
#pragma once

#include <string>

#include "buffer.h"
#include "format.h"
#include "msg.h"

namespace ostrel {

class HeaderReader {
  public:
    HeaderReader(ArcBuf& buf, Messages& msg, bool keep_slash, bool hunt_first)
        : b_(buf), msg_(msg), keep_slash_(keep_slash), hunt_first_(hunt_first) {}

    // The next member, its name normalised and, for a symbolic link, its
    // target read (size then 0). False at the trailer. The caller takes or
    // skips exactly m.size data bytes before asking again.
    bool next(Member& m);

  private:
    enum Try { TRY_OK, TRY_FAILED };
    Try try_form(FormKind kind, const uint8_t window[6], Member& m);

    ArcBuf& b_;
    Messages& msg_;
    bool keep_slash_, hunt_first_;
    bool pad_pending_ = false;
    std::string last_name_;
};

}  // namespace ostrel
