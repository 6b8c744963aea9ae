#pragma once

// Qt's own texts (standard buttons and dialogs, the command line's "Usage:" and "Options:",
// its error texts) in Portuguese, whatever the machine's language: the console speaks
// Portuguese throughout.
namespace tabrivo {

// Installs Qt's Portuguese translations in the running application: European Portuguese
// where Qt has it, Brazilian Portuguese for the rest. True when any was found; without
// them (the translations package not installed) Qt's texts stay in English.
bool CarregarTraducoesQt();

}  // namespace tabrivo
