// Members of an outline that are the page's own bookkeeping, never a skill's input.
const DROPPED_KEYS = new Set([
  'model_overrides',
  'outline_completed_pages',
  'outline_error',
  'outline_status',
  'outline_task_id',
  'outline_total_pages',
  'cover_preview_confirmed',
  'cover_preview_signature',
  'cover_preview_updated_at',
  // Where the page keeps an entry's picture on this machine.
  'image_path',
]);

const BASE64_LIMIT = 200_000;
const DATA_MEDIA_URL = /^data:(image|video|audio)\//i;
const BASE64_TEXT = /^[A-Za-z0-9+/=\s]*$/;
// A local file's address: the gateway cannot read it, and it names the
// user's home folder.
const LOCAL_FILE_URL = /^(asset|file):/i;

const DROPPED = Symbol('dropped');

function isHeavyText(text: string): boolean {
  const trimmed = text.trim();
  if (DATA_MEDIA_URL.test(trimmed)) return true;
  return text.length > BASE64_LIMIT && BASE64_TEXT.test(text);
}

function isDroppedText(text: string): boolean {
  return isHeavyText(text) || LOCAL_FILE_URL.test(text.trim());
}

function sanitized(value: unknown): unknown {
  if (typeof value === 'string') return isDroppedText(value) ? DROPPED : value;
  if (Array.isArray(value)) return value.map(sanitized).filter((item) => item !== DROPPED);
  if (value !== null && typeof value === 'object') {
    const result: Record<string, unknown> = {};
    for (const [key, member] of Object.entries(value)) {
      if (DROPPED_KEYS.has(key)) continue;
      const kept = sanitized(member);
      if (kept !== DROPPED) result[key] = kept;
    }
    return result;
  }
  return value;
}

// A copy of skill parameters without the page's bookkeeping, without
// inline media, which would only bloat the request, and without anything
// that names a local file.
export function sanitizeSkillParams(value: unknown): unknown {
  const result = sanitized(value);
  return result === DROPPED ? undefined : result;
}
