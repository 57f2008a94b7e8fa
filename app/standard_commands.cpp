#include "app/standard_commands.h"

namespace app {

MainMenuCommands StandardCommands() {
  MainMenuCommands commands;
  return commands;
}

}  // namespace app
