#pragma once

namespace corvane {

class List;

// The sender the clerk picked, kept in the book, so that it is current again at the next start
// and after the sender list is read again (a batch of hundreds never goes out with the wrong one).
// Remembers the whole row; a row changed since is found by name and mobile, then by name.
void rememberSender(List& senders);
// Stands the list on the remembered sender; false (the list stays where it is) when none was
// remembered or the row is gone. Throws corvane::Error when the book cannot be read.
bool restoreRememberedSender(List& senders);

}
