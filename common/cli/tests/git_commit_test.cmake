# Runs write_git_commit.cmake (SCRIPT) on a repository made in WORK_DIR and
# checks the commit it writes as the tree changes: clean, then each kind of
# local change marked, an ignored file not, and no repository "unknown".
find_package(Git REQUIRED)
set(repo ${WORK_DIR}/repo)
set(header ${WORK_DIR}/git_commit.h)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${repo})
# WORK_DIR may lie inside the project's own checkout: git looks no higher.
set(ENV{GIT_CEILING_DIRECTORIES} ${WORK_DIR})

function(git)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${repo} -c user.name=test -c user.email=test@example.org ${ARGN}
    RESULT_VARIABLE failed OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_VARIABLE err)
  if(failed)
    message(FATAL_ERROR "git ${ARGN}: ${err}")
  endif()
  set(git_out ${out} PARENT_SCOPE)
endfunction()

# Writes the header for `dir` and fails unless it names `expected`.
function(expect_commit what dir expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${dir} -DOUTPUT=${header} -P ${SCRIPT}
    RESULT_VARIABLE failed)
  file(READ ${header} text)
  if(failed OR NOT text STREQUAL "#define TOVRENIX_GIT_COMMIT \"${expected}\"\n")
    message(SEND_ERROR "${what}: expected ${expected}, got ${text}")
  endif()
endfunction()

git(init -q)
file(WRITE ${repo}/.gitignore "build/\n")
file(WRITE ${repo}/a.cpp "int a;\n")
git(add .)
git(commit -q -m first)
git(rev-parse --short=12 HEAD)
set(head ${git_out})

expect_commit("clean tree" ${repo} ${head})
file(MAKE_DIRECTORY ${repo}/build)
file(WRITE ${repo}/build/a.o "object")
expect_commit("ignored build output" ${repo} ${head})

# Unchanged text is not rewritten, so nothing that includes it rebuilds.
execute_process(COMMAND touch -d @0 ${header})
expect_commit("clean tree again" ${repo} ${head})
file(TIMESTAMP ${header} after "%s" UTC)
if(NOT after STREQUAL "0")
  message(SEND_ERROR "an unchanged commit rewrote the header")
endif()

file(WRITE ${repo}/a.cpp "int a = 1;\n")
expect_commit("changed file" ${repo} ${head}-dirty)
git(add a.cpp)
expect_commit("staged change" ${repo} ${head}-dirty)
git(commit -q -m second)
git(rev-parse --short=12 HEAD)
set(head ${git_out})
expect_commit("committed" ${repo} ${head})
# A new source file is picked up by the build's globs, so it changes the game.
file(WRITE ${repo}/b.cpp "int b;\n")
expect_commit("new file" ${repo} ${head}-dirty)
file(REMOVE ${repo}/b.cpp)
file(REMOVE ${repo}/a.cpp)
expect_commit("deleted file" ${repo} ${head}-dirty)

file(MAKE_DIRECTORY ${WORK_DIR}/plain)
expect_commit("no repository" ${WORK_DIR}/plain unknown)
file(REMOVE_RECURSE ${WORK_DIR})
