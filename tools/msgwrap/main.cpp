// orvo_msgwrap TXT.pac
//
// Fails (status 1) when a message of the packed script would end a row
// inside a word, naming the block and the word; status 2 when the archive
// or its script does not load.
#include <iostream>

#include "Text.h"
#include "WrapCheck.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: orvo_msgwrap TXT.pac\n";
    return 2;
  }
  // The demo's text files are UTF-8, whatever the build machine's locale.
  plat::SetCodePage(plat::CodePage::Utf8);
  const int status = msgwrap::CheckArchive(plat::Utf8ToWide(argv[1]), std::cerr);
  if (status == 1) std::cerr << "orvo_msgwrap: write these messages so that every row ends between words\n";
  return status;
}
