// A cut never ends between the two halves of a surrogate pair (see
// decisions.md: whole-code-points).
// A lone high surrogate makes JSON.stringify emit "\ud83d", which the native
// JSON reader refuses, and the save that carries it is lost.
export function truncateUtf16Safe(text: string, maxUnits: number): string {
  if (text.length <= maxUnits) return text;
  let end = Math.max(0, maxUnits);
  const last = text.charCodeAt(end - 1);
  if (end > 0 && last >= 0xd800 && last <= 0xdbff) end -= 1;
  return text.slice(0, end);
}

export function isBlank(value: unknown): boolean {
  return typeof value !== 'string' || value.trim() === '';
}
