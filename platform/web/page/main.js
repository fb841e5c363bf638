// The page's entry: its modules in the order they must run. The page's own
// copy of itself comes first, before the page's script changes the document.
import './source.js';
import './page.js';
import './editor.js';
