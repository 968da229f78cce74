/*
 * Marks its own node persistent when the component's creation hook runs.
 */
#include "common/DontDestroyOnLoad.h"

#include "platform/runtime/Node.h"

void DontDestroyOnLoad::OnCreated() {
  GetNode()->MarkPersistent();
}
