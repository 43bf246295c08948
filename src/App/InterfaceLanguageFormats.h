#pragma once

// Hands the process language's words and separators to the layers below the texts: the key caps
// ("Strg", "Rücktaste" in German) and the file sizes ("9 ko" in French). Called at start, once the
// process language is fixed and before anything is shown.
void applyInterfaceLanguageFormats();
