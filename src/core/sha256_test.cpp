#include "core/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvo {
namespace {

// The standard's examples and lengths around the padding's edges: a message of 55 bytes still
// takes its length in its last block, one of 56 needs another block, and 64 fill one exactly.
TEST(Sha256Test, KnownDigests) {
  static const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sha256Hex(c.message.data(), c.message.size()), c.digest)
        << c.message.size() << " bytes";
  }
}

}  // namespace
}  // namespace zelvo
