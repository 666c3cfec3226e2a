import type { PosterAnswer } from '../../shared/bridge/commands/generation';

// One bubble of the poster conversation. A user bubble N is answered by the
// assistant bubble N + 1; error and refusal texts are assistant bubbles too.
export interface PosterChatMessage {
  role: 'user' | 'assistant';
  content: string;
  images?: string[];
  referenceImages?: string[];
  image_url?: string;
  image_prompt?: string | null;
  poster_meta?: unknown;
  aspect_ratio?: string;
  messageIndex: number;
  canOpenLog?: boolean;
}

// One earlier turn as the planner receives it.
export interface PosterHistoryEntry {
  role: string;
  content: string;
  images?: string[];
  imagePrompt?: string;
}

export function nextMessageIndex(messages: PosterChatMessage[]): number {
  return messages.reduce((highest, message) => Math.max(highest, message.messageIndex + 1), 0);
}

export function lastAssistantImage(messages: PosterChatMessage[]): string | undefined {
  for (let position = messages.length - 1; position >= 0; position -= 1) {
    const message = messages[position];
    if (message.role === 'assistant' && message.image_url) return message.image_url;
  }
  return undefined;
}

export function historyOf(messages: PosterChatMessage[]): PosterHistoryEntry[] {
  return messages.map((message) => ({
    role: message.role,
    content: message.content,
    ...(message.images && { images: message.images }),
    ...(typeof message.image_prompt === 'string' && { imagePrompt: message.image_prompt }),
  }));
}

// The planner may answer any JSON value, null included: a field counts only
// with the type the screen shows.
function textOrAbsent(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

export function assistantBubble(answer: Partial<PosterAnswer>, messageIndex: number): PosterChatMessage {
  const imageUrl = textOrAbsent(answer.image_url);
  const aspectRatio = textOrAbsent(answer.aspect_ratio);
  return {
    role: 'assistant',
    content: textOrAbsent(answer.message) ?? '',
    ...(imageUrl && { image_url: imageUrl }),
    image_prompt: textOrAbsent(answer.image_prompt) ?? null,
    ...(answer.poster_meta !== undefined && { poster_meta: answer.poster_meta }),
    ...(aspectRatio !== undefined && { aspect_ratio: aspectRatio }),
    messageIndex,
  };
}

export interface PosterChips {
  style?: string;
  mood?: string;
}

function chipText(value: unknown): string | undefined {
  if (typeof value === 'string') return value.trim() === '' ? undefined : value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return undefined;
}

// The style and mood chips; a poster_meta that is not an object counts as absent.
export function posterChips(meta: unknown): PosterChips | null {
  if (meta === null || typeof meta !== 'object' || Array.isArray(meta)) return null;
  const fields = meta as Record<string, unknown>;
  const style = chipText(fields.style);
  const mood = chipText(fields.mood);
  return { ...(style !== undefined && { style }), ...(mood !== undefined && { mood }) };
}
