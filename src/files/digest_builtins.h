// The digest builtins of text and files (md5_*, sha1_*, base64_*); the buffer family
// binds the buffer digests. Binds the rows once per run.
#pragma once

void Digest_RegisterBuiltins();
