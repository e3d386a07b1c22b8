/*
 * Builds both texts from macros set at compile time.
 */
#include "common/cli/version.h"

#include "git_commit.h"

std::string VersionText(std::string_view program)
{
    return std::string(program) + " " TOVRENIX_VERSION " (commit " TOVRENIX_GIT_COMMIT ")";
}

std::string BuildId()
{
    return TOVRENIX_VERSION "-" TOVRENIX_GIT_COMMIT;
}
