// Links from outside are followed only when they lead to the web: http and
// https, checked on the parsed URL so that look-alikes ("javascript:",
// " https:" with blanks or control characters) do not pass.
export function safeWebUrl(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    return null;
  }
  return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
}
