#pragma once

#include <string>

// The JSON text an item keeps as its secret, in a form no provider rewrites.
namespace quorvel::KeychainSecretText {

// The document with every `{` and `}` inside its strings written as `\u007b` and `\u007d`, which every JSON
// reader reads as the same text: KeePassXC resolves its placeholders ({TITLE}, {REF:…}, ${USERNAME}) in the
// secrets it hands out, and would change the values. The braces of objects stay. The document given is
// wiped when a new text is made; one without braces in its strings comes back as it is.
std::string encode(std::string document);

} // namespace quorvel::KeychainSecretText
