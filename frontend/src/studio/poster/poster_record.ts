import type { PosterAnswer } from '../../shared/bridge/commands/generation';
import type { FinalContent } from '../../shared/workflow_snapshot';
import { assistantBubble, type PosterChatMessage } from '../../generation/poster/poster_messages';

// The last poster of a creation, kept in its record: the message that asked
// for it and the planner's answer. Reopening the creation shows this turn
// instead of asking the gateway again.
interface PosterTurn {
  idea: string;
  answer: Partial<PosterAnswer>;
}

export function posterResult(idea: string, answer: PosterChatMessage): FinalContent {
  const turn: PosterTurn = {
    idea,
    answer: {
      message: answer.content,
      image_url: answer.image_url ?? null,
      image_prompt: answer.image_prompt ?? null,
      ...(answer.aspect_ratio !== undefined && { aspect_ratio: answer.aspect_ratio }),
      ...(answer.poster_meta !== undefined && { poster_meta: answer.poster_meta }),
    },
  };
  // The media item gives the record its completed mark in the history.
  return { mediaItems: [{ id: 'poster', status: 'completed', url: answer.image_url }], posterTurn: turn };
}

// The saved turn as the conversation's first two bubbles; none when the
// record holds no poster (a stored record is outside input).
export function restoredPosterTurn(finalContent: FinalContent | null): PosterChatMessage[] {
  const turn = finalContent?.posterTurn as Partial<PosterTurn> | undefined;
  if (!turn || typeof turn !== 'object' || typeof turn.idea !== 'string') return [];
  if (!turn.answer || typeof turn.answer !== 'object') return [];
  const answer = assistantBubble(turn.answer, 1);
  if (!answer.image_url) return [];
  return [{ role: 'user', content: turn.idea, messageIndex: 0 }, answer];
}
