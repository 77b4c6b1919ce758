#pragma once
// What the shell writes into the page scripts: the values of the document-
// start list and the link handler run after every finished load.
#include <string>

#include "bridge/init_scripts.h"
#include "shell/context.h"

namespace veltrano {

// The document-start list's values for this application.
bridge::ScriptValues page_script_values(const ApplicationContext& context);

// The link-handler script with the home domain written in.
const std::string& link_handler_script();

}  // namespace veltrano
