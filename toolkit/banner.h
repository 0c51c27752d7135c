// The three-row banner of both programs.
#pragma once

#include "toolkit/counted_string.h"
#include "toolkit/session.h"

namespace toolkit {

void ShowBanner(Session& session, const CountedString& title, const CountedString& version,
                const CountedString& releaseDate);
CountedString AuthorName();

}  // namespace toolkit
