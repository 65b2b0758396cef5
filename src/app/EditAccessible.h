#pragma once

// Makes screen readers see every TEdit as an editable text, as they see a line edit: its name,
// its text as its value, the cursor, the selection and edits.
void InstallEditAccessibleFactory();
