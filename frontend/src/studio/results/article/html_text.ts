// Text written into HTML that the page builds itself (components, copied
// markup): the ampersand first, so that the other entities stay intact.
export function escapeHtml(value: string): string {
  return value.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;').replaceAll('"', '&quot;');
}
