import { useState } from 'react';

interface InstructionOverlayProps {
  title: string;
  placeholder: string;
  submitLabel: string;
  busyLabel: string;
  busy: boolean;
  onCancel(): void;
  onSubmit(instruction: string): void;
}

// An instruction for one AI edit; Cmd or Ctrl with Enter sends it.
export function InstructionOverlay({ title, placeholder, submitLabel, busyLabel, busy, onCancel, onSubmit }: InstructionOverlayProps) {
  const [instruction, setInstruction] = useState('');
  const submit = () => {
    if (!busy && instruction.trim()) onSubmit(instruction.trim());
  };
  return (
    <div className="article-instruction" role="group" aria-label={title}>
      <strong>{title}</strong>
      <textarea
        aria-label={title}
        placeholder={placeholder}
        value={instruction}
        onChange={(event) => setInstruction(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && (event.metaKey || event.ctrlKey)) submit();
        }}
      />
      <div className="article-instruction-actions">
        <button type="button" disabled={busy} onClick={onCancel}>
          取消
        </button>
        <button type="button" className="primary" disabled={busy || !instruction.trim()} onClick={submit}>
          {busy ? busyLabel : submitLabel}
        </button>
      </div>
    </div>
  );
}
