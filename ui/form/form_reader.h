// Reads a window description written in the text style of a Delphi form
// file:
//
//   object Form1: TForm1
//     Caption = 'U'#30424          text: quoted pieces and #NNN UTF-16 units,
//     Font.Style = [fsBold]          joined directly or with '+'
//     OnClick = Button1Click       identifier
//     Picture.Data = { 0A5448... } binary
//     object Label1: TLabel ... end
//   end
//
// Names of classes and handlers are not judged here; the layer that builds
// the controls knows which ones exist.
#pragma once

#include <string_view>

#include "ui/form/form_error.h"
#include "ui/form/form_object.h"
#include "ui/form/picture_data.h"

namespace brinlo::form {

// The top object with all its children. Text comes out as UTF-8. Every
// Picture.Data is checked with DecodePicture. Throws FormError with the line
// on unknown tokens, unterminated text, bad numbers or hex, a missing "end"
// or a truncated picture.
FormObject ReadForm(std::string_view description);

}  // namespace brinlo::form
