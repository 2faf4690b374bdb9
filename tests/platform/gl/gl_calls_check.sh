#!/bin/sh
# Every GL call of the program goes through glDispatch: outside platform/gl/, which holds the
# table and its loader, no source of the program folders or tools/ calls a gl* function.
# Prints each offending line and fails. Usage: gl_calls_check.sh <source root>
set -eu
root=${1:?usage: gl_calls_check.sh <source root>}
cd "$root"
folders="app platform math texture anim lwo scene timeline effects grid tools"
# `glLight` is a light's GL number (GL_LIGHT0 + slot), set in its constructor's initialiser list.
calls=$(grep -rnP --include='*.cpp' --include='*.h' '\bw?gl[A-Z]\w*\s*\(' $folders |
        grep -v '^platform/gl/' | grep -vP '(?<![\w.>:])glLight\(GL_LIGHT0' || true)
if [ -n "$calls" ]; then
    echo "GL called around glDispatch (call glDispatch.<entry> instead):" >&2
    echo "$calls" >&2
    exit 1
fi
echo "every GL call goes through glDispatch"
